/*
 * Computes the album grid's columns and cell positions from its width, and recomputes them only
 * when that width changes.
 */
#include "Sorvel/library/albums/AlbumGridLayout.h"

#include <algorithm>
#include <cmath>

namespace sorvel::library {

AlbumGridMetrics albumGridMetrics(double width)
{
    AlbumGridMetrics m;
    width = std::max(0.0, width);
    constexpr double spacing = AlbumGridMetrics::kSpacing;
    // The last cell has no gap after it, so one spacing is added before dividing: 500 wide gives
    // floor(516 / 166) = 3 columns of 156.
    m.columns = std::max(1, int(std::floor((width + spacing) / (AlbumGridMetrics::kMinimumCell + spacing))));
    m.cellWidth = std::min(AlbumGridMetrics::kMaximumCell, (width - spacing * (m.columns - 1)) / m.columns);
    const double used = m.columns * m.cellWidth + spacing * (m.columns - 1);
    // Only capped cells leave a margin: 300 wide gives one cell of 200 and 50 on the left.
    m.leftMargin = std::max(0.0, (width - used) / 2);
    return m;
}

void AlbumGridLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_metrics = albumGridMetrics(width);
    emit changed();
}

double AlbumGridLayout::slotWidth() const { return std::max(1.0, m_width / m_metrics.columns - 0.01); }

// At 500 wide, cell 1 starts at 172 and its slot at about 166.66, so the offset is about 5.34.
double AlbumGridLayout::offsetInSlot(int column) const { return m_metrics.cellX(column) - column * slotWidth(); }

} // namespace sorvel::library
