// The growable array behind bars, notes, stock lists and tag stacks. It keeps its own growth
// rule (so capacities run 0, 4, 8, 16, ..., 1024, 2048, 3072, ...), reports a failed allocation
// instead of throwing, and relocates elements by moving them, never by deep copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace stockdata {

template <class T>
class GrowArray {
 public:
  GrowArray() = default;
  GrowArray(const GrowArray& other) { Copy(other); }
  GrowArray(GrowArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ~GrowArray() { Release(); }

  GrowArray& operator=(const GrowArray& other) {
    if (this != &other) {
      RemoveAll();
      Copy(other);
    }
    return *this;
  }

  GrowArray& operator=(GrowArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  // Makes the array exactly n long; new elements are freshly constructed (zero for plain
  // records). False when memory cannot be had; the array is then unchanged.
  bool SetSize(std::int32_t n);

  // Destroys count elements from index and closes the gap; the capacity stays.
  void RemoveAt(std::int32_t index, std::int32_t count);

  // Empties the array but keeps its storage.
  void RemoveAll() {
    if (size_ > 0) RemoveAt(0, size_);
  }

  // Opens count fresh slots at index (or grows the array to reach it) and copies value into
  // each of them. False, with the array unchanged, when it cannot grow.
  bool InsertAt(std::int32_t index, std::int32_t count, const T& value);

  // Sizes the array like other, then copies its elements.
  bool Copy(const GrowArray& other);

  T& operator[](std::int32_t index) { return data_[index]; }
  const T& operator[](std::int32_t index) const { return data_[index]; }

  std::int32_t Size() const { return size_; }
  std::int32_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return size_ == 0; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  static std::int64_t GrownCapacity(std::int32_t capacity, std::int32_t n);
  void Release();

  T* data_ = nullptr;
  std::int32_t size_ = 0;
  std::int32_t capacity_ = 0;
};

template <class T>
std::int64_t GrowArray<T>::GrownCapacity(std::int32_t capacity, std::int32_t n) {
  std::int64_t grow = capacity < 4 ? 4 : capacity <= 1024 ? capacity : 1024;
  std::int64_t grown = std::int64_t{capacity} + grow;
  // Not a rounding to a multiple of 8: n = 13 gives 18, n = 16 gives 16.
  if (grown < n) grown = std::int64_t{n} + n % 8;
  return grown;
}

template <class T>
bool GrowArray<T>::SetSize(std::int32_t n) {
  if (n < 0) return false;
  if (n == 0) {
    Release();
    return true;
  }
  if (n > capacity_) {
    const std::int64_t capacity = GrownCapacity(capacity_, n);
    if (capacity > INT32_MAX || static_cast<std::uint64_t>(capacity) > SIZE_MAX / sizeof(T)) {
      return false;
    }
    T* grown = static_cast<T*>(
        ::operator new(static_cast<std::size_t>(capacity) * sizeof(T), std::nothrow));
    if (grown == nullptr) return false;
    for (std::int32_t i = 0; i < size_; ++i) {
      new (grown + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    for (std::int32_t i = size_; i < n; ++i) new (grown + i) T();
    ::operator delete(data_);
    data_ = grown;
    capacity_ = static_cast<std::int32_t>(capacity);
    size_ = n;
    return true;
  }
  for (std::int32_t i = size_; i < n; ++i) new (data_ + i) T();
  for (std::int32_t i = n; i < size_; ++i) data_[i].~T();
  size_ = n;
  return true;
}

template <class T>
void GrowArray<T>::RemoveAt(std::int32_t index, std::int32_t count) {
  if (index < 0 || count <= 0 || index >= size_) return;
  if (count > size_ - index) count = size_ - index;
  std::move(data_ + index + count, data_ + size_, data_ + index);
  for (std::int32_t i = size_ - count; i < size_; ++i) data_[i].~T();
  size_ -= count;
}

template <class T>
bool GrowArray<T>::InsertAt(std::int32_t index, std::int32_t count, const T& value) {
  if (index < 0 || count < 0) return false;
  if (count == 0) return true;
  if (std::int64_t{index} + count > INT32_MAX || std::int64_t{size_} + count > INT32_MAX) {
    return false;
  }
  // value may live inside this array, which the growth below moves: it must be copied first.
  const T copy(value);  // NOLINT(performance-unnecessary-copy-initialization)
  const std::int32_t oldSize = size_;
  if (index < oldSize) {
    if (!SetSize(oldSize + count)) return false;
    std::move_backward(data_ + index, data_ + oldSize, data_ + oldSize + count);
  } else if (!SetSize(index + count)) {
    return false;
  }
  for (std::int32_t i = index; i < index + count; ++i) data_[i] = copy;
  return true;
}

template <class T>
bool GrowArray<T>::Copy(const GrowArray& other) {
  if (this == &other) return true;
  if (!SetSize(other.size_)) return false;
  for (std::int32_t i = 0; i < size_; ++i) data_[i] = other.data_[i];
  return true;
}

template <class T>
void GrowArray<T>::Release() {
  for (std::int32_t i = 0; i < size_; ++i) data_[i].~T();
  ::operator delete(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace stockdata
