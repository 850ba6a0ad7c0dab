#pragma once
// The run groups of a panel (TChart::SetRunGroup) in its SVG document, before its series, so
// the series stay on top as on the screen: per pixel column of the panel's last layout (1000
// columns over the axis range if it has none), each group's envelope and percentile bands as
// translucent polygons through the columns' centres, the middle percentile of an odd list as a
// dashed line, and the traces of the other runs through their values at the centres
// (chart/runbands.h). A panel without a group writes nothing here: its bytes are unchanged.

class TChart;

namespace svg {

struct TAxisMap;
class TLineOut;

void WriteRunGroups(const TChart& chart, const TAxisMap& x, const TAxisMap& y, TLineOut& out);

}  // namespace svg
