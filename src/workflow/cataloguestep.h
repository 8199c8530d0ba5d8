#pragma once

#include <QUndoCommand>

class ItemList;
struct CatalogueFileState;

// One step in the catalogue's history: a change of the item list that it can take back and make
// again, with the list selection before and after it. A step holds only what its change touched.
// redo() makes the change and undo() takes it back, each leaving the list and the selection
// exactly as they were after or before it; neither touches the grid.
class CatalogueStep : public QUndoCommand {
public:
    // What steps change: the workflow's item list and its selection.
    class Target {
    public:
        virtual ItemList &stepItems() = 0;
        // Told after each change: the selection, an index inside the list or -1.
        virtual void setStepSelection(qsizetype index) = 0;
        // Swaps what the catalogue belongs to (its file, its clean and written positions) with
        // state, for a step that replaces the whole catalogue.
        virtual void exchangeFileState(CatalogueFileState &state) = 0;

    protected:
        ~Target() = default;
    };

    void undo() final;
    void redo() final;

protected:
    CatalogueStep(Target &target, const QString &text, qsizetype selectionBefore,
                  qsizetype selectionAfter);

    // The change itself, on the list as it is before it (apply) or after it (revert).
    virtual void apply(ItemList &items) = 0;
    virtual void revert(ItemList &items) = 0;
    // For a change made before the step is pushed: its first redo() changes nothing.
    void markApplied() { m_skipRedo = true; }
    Target &target() { return m_target; }

private:
    Target &m_target;
    qsizetype m_selectionBefore;
    qsizetype m_selectionAfter;
    bool m_skipRedo = false;
};
