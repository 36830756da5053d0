// A stable merge sort that stays inside its range whatever the comparator answers.
// Script comparisons are not strict weak orders (NaN, the comparison epsilon, the
// unordered result), and std::sort's unguarded inner loops may then run past the
// ends; this sort only ever indexes [0, count) and its buffer of the same size.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Sorts items[0..count) so that no later item is "less" than an earlier one where the
// comparator is consistent; equal items keep their order. less(a, b) is any function.
template <typename T, typename Less> void MergeSort(T* items, size_t count, Less less) {
  if (count < 2) return;
  std::vector<T> buffer(count);
  T* from = items;
  T* to = buffer.data();
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t start = 0; start < count; start += 2 * width) {
      size_t mid = start + width < count ? start + width : count;
      size_t end = mid + width < count ? mid + width : count;
      size_t i = start, j = mid, k = start;
      while (i < mid && j < end)
        to[k++] = std::move(less(from[j], from[i]) ? from[j++] : from[i++]);
      while (i < mid)
        to[k++] = std::move(from[i++]);
      while (j < end)
        to[k++] = std::move(from[j++]);
    }
    std::swap(from, to);
  }
  if (from != items)
    for (size_t i = 0; i < count; ++i)
      items[i] = std::move(from[i]);
}
