#include "proto/piece_points.hpp"

namespace tidewell_vsthost::proto {
namespace {

// The value at `offset` on the line from a to b (a.offset <= offset <= b.offset, a.offset < b.offset).
double between(const Point& a, const Point& b, std::size_t offset) noexcept {
  const double t = static_cast<double>(offset - a.offset) / static_cast<double>(b.offset - a.offset);
  return a.value + (b.value - a.value) * t;
}

}  // namespace

void piece_points(std::span<const Point> points, std::size_t start, std::size_t n, std::vector<Point>& out) {
  if (n == 0) return;
  const std::size_t last = start + n - 1;
  for (std::size_t first = 0; first < points.size();) {
    // One id's run: points[first, end).
    std::size_t end = first + 1;
    while (end < points.size() && points[end].id == points[first].id) ++end;
    const std::span<const Point> run = points.subspan(first, end - first);
    first = end;

    // The last point before the piece, and the first after it.
    const Point* before = nullptr;
    const Point* after = nullptr;
    for (const Point& p : run) {
      if (p.offset < start) before = &p;
      if (p.offset > last && after == nullptr) after = &p;
    }
    const auto at = [&](std::size_t offset, double value) {
      out.push_back({run.front().id, static_cast<std::uint32_t>(offset - start), value});
    };
    bool starts_at_first = false;
    for (const Point& p : run) starts_at_first = starts_at_first || p.offset == start;
    if (before != nullptr && !starts_at_first) {
      // The next point at or after the piece's first sample continues the line.
      const Point* next = nullptr;
      for (const Point& p : run) {
        if (p.offset >= start) {
          next = &p;
          break;
        }
      }
      if (next != nullptr) at(start, between(*before, *next, start));
    }
    bool ends_at_last = false;
    const Point* inside_last = nullptr;
    for (const Point& p : run) {
      if (p.offset < start || p.offset > last) continue;
      out.push_back({p.id, static_cast<std::uint32_t>(p.offset - start), p.value});
      ends_at_last = ends_at_last || p.offset == last;
      inside_last = &p;
    }
    if (after != nullptr && !ends_at_last) {
      const Point* from = inside_last != nullptr ? inside_last : before;
      if (from != nullptr) at(last, between(*from, *after, last));
    }
  }
}

}  // namespace tidewell_vsthost::proto
