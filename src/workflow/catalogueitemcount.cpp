/*
 * Counts a catalogue file's entries by letting ReadCatalogue fill a scratch list. Whenever an
 * append leaves that list holding at least Batch entries, the observer adds their number to a
 * running total and clears both the list and its log. For example, 10,000 entries appended one at
 * a time drop 4,096 twice and leave 1,808, so the total is 10,000.
 */
#include "catalogueitemcount.h"

#include "cataloguereader.h"
#include "inputfile.h"
#include "itemlist.h"
#include "listobserver.h"
#include "messagelog.h"

namespace {

// Counts the entries appended to a list and empties it, with its log, every Batch of them.
class DroppingCounter : public ListObserver {
public:
    static constexpr qsizetype Batch = 4096;

    DroppingCounter(ItemList &items, MessageLog &log)
        : m_items(items)
        , m_log(log) {
        m_items.addObserver(this);
    }
    ~DroppingCounter() override { m_items.removeObserver(this); }
    DroppingCounter(const DroppingCounter &) = delete;
    DroppingCounter &operator=(const DroppingCounter &) = delete;

    qsizetype total() const { return m_dropped + m_items.count(); }

    void endAppend() override {
        if (m_items.count() < Batch)
            return;
        m_dropped += m_items.count();
        m_items.clear();
        m_log.clear();
    }

private:
    ItemList &m_items;
    MessageLog &m_log;
    qsizetype m_dropped = 0;
};

} // namespace

namespace CatalogueItemCount {

qsizetype ofFile(const QByteArray &native) {
    ItemList items;
    MessageLog log;
    // The counter is declared after the list and the log, so it is destroyed first and unregisters
    // from a list that still exists.
    DroppingCounter counter(items, log);
    InputFile input = InputFile::open(native);
    ReadCatalogue(input, items, log);
    return counter.total();
}

} // namespace CatalogueItemCount
