#pragma once
// The points of part of a block: what a block split into smaller blocks (by the helper, for a plug-in's
// largest block, or by a parent) gives each piece so that the pieces move as the whole block would.

#include <cstddef>
#include <span>
#include <vector>

#include "proto/point.hpp"

namespace tidewell_vsthost::proto {

// Any thread (pure). Appends to `out` the points of samples [start, start + n) of a block, offsets made
// relative to `start`: every point that falls there, and, for each parameter with points on both sides
// of the piece's first or last sample, a point there on the straight line between its two neighbours
// (a parameter moves linearly between points). `points` must be grouped by id, each id's points in
// offset order. Allocates only when `out` grows.
void piece_points(std::span<const Point> points, std::size_t start, std::size_t n, std::vector<Point>& out);

}  // namespace tidewell_vsthost::proto
