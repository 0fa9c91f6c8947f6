#pragma once
// Focus memory of a lazily built grid, and where Up and Down lead in a grid split into sections.
//
// GridFocusMemory stands in for per-cell focus nodes: Qt's GridView rebuilds delegates, so the
// grid remembers cell indices instead. A delegate reports focus with trackFocus(index, focused)
// (which also registers the cell); when the content changes the screen calls
// contentChanged(count) and, after the next frame, restoreIfNeeded(), which emits
// focusRequested(index) for the remembered cell (or the largest one still known) once per
// content version, and only while the screen is the current one.
//
//   GridFocusMemory { id: memory; labelPrefix: "grid_item"; isCurrent: page.StackView.status === StackView.Active
//                     onFocusRequested: (index) => { grid.currentIndex = index; grid.forceActiveFocus() } }
//   delegate: Card { onActiveFocusChanged: memory.trackFocus(index, activeFocus) }
//
// gridSectionTarget keeps the column when Up or Down crosses into a section of another length.
#include <QObject>
#include <QVariant>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <vector>

namespace orvane {

struct GridCell {
    int index = 0;
    int section = 0;
    bool operator==(const GridCell&) const = default;
};

// Where Up (down = false) or Down leads from cell `index` of section `section`; none at the edge.
std::optional<GridCell> gridSectionTarget(int columns, bool down, int index, int section,
                                          const std::vector<int>& sectionCounts);

class GridFocusMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString labelPrefix READ labelPrefix WRITE setLabelPrefix NOTIFY labelPrefixChanged)
    Q_PROPERTY(int lastFocusedIndex READ lastFocusedIndex NOTIFY lastFocusedIndexChanged)
    Q_PROPERTY(int gridVersion READ gridVersion NOTIFY versionChanged)
    Q_PROPERTY(int restoredGridVersion READ restoredGridVersion NOTIFY versionChanged)
    Q_PROPERTY(bool isCurrent READ isCurrent WRITE setIsCurrent NOTIFY isCurrentChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(QVector<int> sectionCounts READ sectionCounts WRITE setSectionCounts NOTIFY sectionCountsChanged)
public:
    using QObject::QObject;

    QString labelPrefix() const { return labelPrefix_; }
    void setLabelPrefix(const QString& prefix);
    // -1 while no cell has had focus.
    int lastFocusedIndex() const { return lastFocused_.value_or(-1); }
    int gridVersion() const { return gridVersion_; }
    int restoredGridVersion() const { return restoredVersion_; }
    bool isCurrent() const { return isCurrent_; }
    void setIsCurrent(bool current);
    int columns() const { return columns_; }
    void setColumns(int columns);
    QVector<int> sectionCounts() const { return sectionCounts_; }
    void setSectionCounts(const QVector<int>& counts);

    // The cell's debug label ("grid_item:12"); registers the cell.
    Q_INVOKABLE QString cellLabel(int index);
    Q_INVOKABLE bool hasCell(int index) const { return cells_.count(index) > 0; }
    Q_INVOKABLE void trackFocus(int index, bool hasFocus);
    // The grid's content changed: a new version, and cells from `itemCount` on are forgotten.
    Q_INVOKABLE void contentChanged(int itemCount);
    Q_INVOKABLE void cleanup(int itemCount);
    // Emits focusRequested for the remembered cell once per version; true when it did.
    Q_INVOKABLE bool restoreIfNeeded();
    Q_INVOKABLE void dispose();

    // For a flat index of a sectioned grid (sectionCounts, or one section of `itemCount` when
    // unset): the flat index Up or Down leads to, or -1.
    Q_INVOKABLE int verticalTarget(int flatIndex, bool down, int itemCount) const;

signals:
    void labelPrefixChanged();
    void lastFocusedIndexChanged();
    void versionChanged();
    void isCurrentChanged();
    void columnsChanged();
    void sectionCountsChanged();
    void focusRequested(int index);

private:
    QString labelPrefix_ = QStringLiteral("grid_item");
    std::set<int> cells_;
    std::optional<int> lastFocused_;
    int gridVersion_ = 0;
    int restoredVersion_ = 0;
    bool isCurrent_ = true;
    int columns_ = 1;
    QVector<int> sectionCounts_;
};

} // namespace orvane
