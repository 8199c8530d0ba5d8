#pragma once

class TForm1;

// Places the views over the whole catalogue in the window and wires them to its workflow: the
// problems panel (a dock, hidden until asked for) and the find bar above the item list (hidden
// until Ctrl+F), with their entries in the "Catalogue" menu. Going to an item from either is a
// selection made in the item list, with its unsaved-changes question. A second call for the same
// window does nothing.
void installCatalogueViews(TForm1 &form);
