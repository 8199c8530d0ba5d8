#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The lines KEY=value of the item being edited, as the two-column table ("Key", "Value") the grid
// shows, with the grid's current cell. Text is stored as bytes in the code page; the table shows
// and takes it as Unicode.
//
// With no lines the table still has one row, the blank row: it is not a line, and a non-empty
// text set into it through setData() becomes the first line.
//
// rowsAboutToChange() comes before every change of the lines: a typed change (setData), a line
// added, filled, rewritten (even to the same text) or deleted, and a clear while there are lines.
// rowsChanged() follows each such change once it is complete, the current cell included. Reads
// never report.
//
// A line never holds a line break or a code 26 (either would split or end it in the file):
// setData() turns CR LF, LF and CR into a space and drops code 26, as mendedText() does.
class GridRows : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { KeyColumn = 0, ValueColumn = 1 };

    explicit GridRows(QObject *parent = nullptr);

    // Qt::DisplayRole gives at most DisplayLength characters of a cell (more than the widest
    // screen shows), then "…", so that showing a very long value (an icon) costs little: a view
    // lays out the whole text it is given to elide it. Qt::EditRole gives the whole text.
    static constexpr qsizetype DisplayLength = 1024;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A typed change, stored at once (Qt::EditRole only), mended as mendedText() says. Refused
    // (false, nothing changes, no report) when the text holds a character the code page has no
    // byte for, or when a key would contain "=". Setting the text a cell already has changes
    // nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // text with each CR LF, LF and CR turned into a space and each code 26 dropped.
    static QString mendedText(QStringView text);

    int lineCount() const { return int(m_lines.size()); }
    bool hasLines() const { return !m_lines.isEmpty(); }
    // The row shown for an empty grid, which is not a line.
    bool isBlankRow(int row) const { return row == 0 && m_lines.isEmpty(); }
    // The lines, in order; copying them out is not a change.
    const QList<QByteArray> &lines() const { return m_lines; }
    QByteArray key(int row) const;
    QByteArray value(int row) const;
    // The length of a cell's text, without copying it; 0 outside the lines.
    qsizetype textLength(int row, int column) const;
    // A line whose key and value are both empty ("=" or the empty line). The blank row counts.
    bool isEmptyRow(int row) const;

    // Removes every line. The current cell goes to the first row, in the column it was in.
    void clear();
    // Adds line at the end.
    void appendLine(QByteArrayView line);
    // Replaces every line by lines, in order, as one change: one rowsAboutToChange() (unless the
    // table had and gets no lines), one model reset, one rowsChanged(). The current cell goes to
    // the first row, in the column it was in, as after clear().
    void replaceLines(QList<QByteArray> lines);
    // Fills the current row with key=value when it is an empty row, else appends key=value.
    void insertRow(QByteArrayView key, QByteArrayView value);
    // Gives the first line whose key equals key ignoring case the value; insertRow() when none.
    void setValueByKey(QByteArrayView key, QByteArrayView value);
    // Replaces the key of the line at row, keeping its value.
    void rewriteKey(int row, QByteArrayView key);
    // Deletes the line at row. The current cell stays on its line; when that was the deleted
    // line it stays at the same row number, or the last row when none is left there.
    void deleteRow(int row);

    // The grid's current cell. Only clear() and deleteRow() move it on their own.
    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentColumn; }
    // Ignored unless row and column name a cell of the table.
    void setCurrentCell(int row, int column);

Q_SIGNALS:
    void rowsAboutToChange();
    // A change of the lines, announced by rowsAboutToChange(), is complete.
    void rowsChanged();
    // The current cell moved, by setCurrentCell() or by a change of the lines.
    void currentCellChanged(int row, int column);

private:
    void replaceLine(int row, QByteArray line, int firstColumn, int lastColumn);
    void moveCurrentCell(int row, int column);

    QList<QByteArray> m_lines;
    int m_currentRow = 0;
    int m_currentColumn = ValueColumn;
};
