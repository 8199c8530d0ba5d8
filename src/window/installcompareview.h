#pragma once

class TForm1;

// Adds "Compare with file on disk" to the Catalogue menu of form. It compares the catalogue with
// the file last loaded or saved (or, when there is none, a file the user picks) in a CompareView,
// made hidden on first use; a double-click on an item there selects it in the list as the user's
// click does, with its unsaved-changes question. A second call adds nothing.
void installCompareView(TForm1 &form);
