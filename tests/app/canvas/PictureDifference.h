#pragma once

#include <QImage>

namespace tarvik::test {

/// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b);

} // namespace tarvik::test
