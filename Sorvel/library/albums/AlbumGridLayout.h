#pragma once
// The album grid's columns: as many as fit at 150 or more wide with 16 between them, each at most 200
// wide, the row of cells centred in the width. A pure function, and a QML element that applies it to
// a width.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvel::library {

struct AlbumGridMetrics {
    int columns = 1;
    double cellWidth = 0;  // the cover's side and the cell's width
    double leftMargin = 0; // from the grid's left edge to the first cell
    static constexpr double kSpacing = 16;
    static constexpr double kMinimumCell = 150;
    static constexpr double kMaximumCell = 200;

    /// The x of the cell in `column`, from the grid's left edge.
    double cellX(int column) const { return leftMargin + column * (cellWidth + kSpacing); }
};

/// columns = max(1, ⌊(width + 16) / 166⌋), cell width = min(200, (width − 16·(columns − 1)) / columns).
/// A width under 150 gives one column as wide as the width (never negative).
AlbumGridMetrics albumGridMetrics(double width);

/// QML: `AlbumGridLayout { width: grid.width }` gives the columns, the cell width and each column's x.
class AlbumGridLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY changed)
    /// The width of one column's slot in a GridView as wide as `width` (width / columns, a hair less so
    /// the view never rounds down to one column fewer).
    Q_PROPERTY(double slotWidth READ slotWidth NOTIFY changed)
public:
    using QObject::QObject;

    double width() const { return m_width; }
    void setWidth(double width);
    int columns() const { return m_metrics.columns; }
    double cellWidth() const { return m_metrics.cellWidth; }
    double slotWidth() const;
    /// Where a cell of `column` sits inside its slot, so the cells are 16 apart and centred as a row.
    Q_INVOKABLE double offsetInSlot(int column) const;

signals:
    void changed();

private:
    double m_width = 0;
    AlbumGridMetrics m_metrics = albumGridMetrics(0);
};

} // namespace sorvel::library
