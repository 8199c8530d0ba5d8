#pragma once

class QMainWindow;
class QMenu;

// The "Catalogue" menu beside File, where the views over the whole catalogue (compare, problems,
// find, export) put their entries. Made on first use, after File, so that File keeps exactly its
// own entries; every later call returns the same menu.
QMenu *catalogueMenu(QMainWindow &window);
