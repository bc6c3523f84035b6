#ifndef KEYSEQ_BENCH_MEDIAN_H_
#define KEYSEQ_BENCH_MEDIAN_H_

// The median of a benchmark's samples.

#include <algorithm>
#include <vector>

namespace keyseq::bench {

/// The median of `values`, which must not be empty: the middle value, or
/// the mean of the two middle values when their number is even.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace keyseq::bench

#endif  // KEYSEQ_BENCH_MEDIAN_H_
