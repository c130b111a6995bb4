// The kit's containers: ordered vectors of values and of pointers, a linked list, a hash
// dictionary and a bit vector.  Out-of-range indexes are the kit's bounds error.
#pragma once

#include "os/kit/rwdefs.h"
#include "os/kit/rwerror.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <utility>
#include <vector>

template <class T>
class RWTValOrderedVector {
 public:
  RWTValOrderedVector() = default;
  explicit RWTValOrderedVector(size_t capacity) { items_.reserve(capacity); }
  size_t entries() const { return items_.size(); }
  bool isEmpty() const { return items_.empty(); }
  void append(const T& v) { items_.push_back(v); }
  void prepend(const T& v) { items_.insert(items_.begin(), v); }
  void insertAt(size_t i, const T& v) {
    if (i > items_.size()) rwThrowBounds(i, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), v);
  }
  T& operator[](size_t i) { return at(i); }
  const T& operator[](size_t i) const { return at(i); }
  T& at(size_t i) {
    if (i >= items_.size()) rwThrowBounds(i, items_.size());
    return items_[i];
  }
  const T& at(size_t i) const {
    if (i >= items_.size()) rwThrowBounds(i, items_.size());
    return items_[i];
  }
  T removeAt(size_t i) {
    T v = at(i);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return v;
  }
  size_t index(const T& v) const {
    auto it = std::find(items_.begin(), items_.end(), v);
    return it == items_.end() ? RW_NPOS : static_cast<size_t>(it - items_.begin());
  }
  bool contains(const T& v) const { return index(v) != RW_NPOS; }
  void clear() { items_.clear(); }
  typename std::vector<T>::iterator begin() { return items_.begin(); }
  typename std::vector<T>::iterator end() { return items_.end(); }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

// Holds pointers it does not own unless clearAndDestroy is called.
template <class T>
class RWTPtrOrderedVector {
 public:
  explicit RWTPtrOrderedVector(size_t capacity = 64) { items_.reserve(capacity); }
  size_t entries() const { return items_.size(); }
  bool isEmpty() const { return items_.empty(); }
  void append(T* p) { items_.push_back(p); }
  void insertAt(size_t i, T* p) {
    if (i > items_.size()) rwThrowBounds(i, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), p);
  }
  T* operator[](size_t i) const { return at(i); }
  T* at(size_t i) const {
    if (i >= items_.size()) rwThrowBounds(i, items_.size());
    return items_[i];
  }
  T* removeAt(size_t i) {
    T* p = at(i);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return p;
  }
  size_t index(const T* p) const {
    auto it = std::find(items_.begin(), items_.end(), p);
    return it == items_.end() ? RW_NPOS : static_cast<size_t>(it - items_.begin());
  }
  void clear() { items_.clear(); }
  void clearAndDestroy() {
    for (T* p : items_) delete p;
    items_.clear();
  }

 private:
  std::vector<T*> items_;
};

template <class T>
class RWTValDlist {
 public:
  size_t entries() const { return items_.size(); }
  bool isEmpty() const { return items_.empty(); }
  void append(const T& v) { items_.push_back(v); }
  void prepend(const T& v) { items_.push_front(v); }
  const T& first() const {
    if (items_.empty()) rwThrowBounds(0, 0);
    return items_.front();
  }
  const T& last() const {
    if (items_.empty()) rwThrowBounds(0, 0);
    return items_.back();
  }
  // Removes and answers the first item.
  T get() {
    T v = first();
    items_.pop_front();
    return v;
  }
  bool remove(const T& v) {
    auto it = std::find(items_.begin(), items_.end(), v);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  bool contains(const T& v) const { return std::find(items_.begin(), items_.end(), v) != items_.end(); }
  void clear() { items_.clear(); }
  typename std::list<T>::iterator begin() { return items_.begin(); }
  typename std::list<T>::iterator end() { return items_.end(); }
  typename std::list<T>::const_iterator begin() const { return items_.begin(); }
  typename std::list<T>::const_iterator end() const { return items_.end(); }

 private:
  std::list<T> items_;
};

// A hash dictionary over a fixed number of buckets: a key lives in bucket hash(key) modulo the
// bucket count, and each bucket keeps its entries in the order they came.  Iteration visits
// bucket 0 first, each bucket in that order; stored forms and "first entry" choices depend on
// it, so it must not change with the contents.
template <class K, class V, class Hash = std::hash<K>>
class RWTValHashDictionary {
 public:
  static constexpr size_t kDefaultBuckets = 64;
  explicit RWTValHashDictionary(size_t buckets = kDefaultBuckets, Hash hash = Hash())
      : buckets_(buckets ? buckets : 1), hash_(hash) {}
  size_t buckets() const { return buckets_.size(); }
  size_t entries() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  // Inserts a key at the end of its bucket, or replaces the value of a present key in place.
  void insertKeyAndValue(const K& key, const V& value) {
    Bucket& bucket = bucketOf(key);
    for (Entry& entry : bucket) {
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    }
    bucket.emplace_back(key, value);
    ++count_;
  }
  bool findValue(const K& key, V& value) const {
    const V* found = findValue(key);
    if (!found) return false;
    value = *found;
    return true;
  }
  // The stored value, or null; valid until the dictionary changes.
  const V* findValue(const K& key) const {
    const Bucket& bucket = buckets_[indexOf(key)];
    for (const Entry& entry : bucket) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  bool contains(const K& key) const { return findValue(key) != nullptr; }
  // Removes a key and hands its value out; false when the key is absent.
  bool removeKeyAndValue(const K& key, V& value) {
    Bucket& bucket = bucketOf(key);
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      if (it->first == key) {
        value = std::move(it->second);
        bucket.erase(it);
        --count_;
        return true;
      }
    }
    return false;
  }
  bool remove(const K& key) {
    V value;
    return removeKeyAndValue(key, value);
  }
  void clear() {
    for (Bucket& bucket : buckets_) bucket.clear();
    count_ = 0;
  }
  // Calls fn(key, value) in iteration order.
  template <class Fn>
  void forEach(Fn fn) const {
    for (const Bucket& bucket : buckets_) {
      for (const Entry& entry : bucket) fn(entry.first, entry.second);
    }
  }
  // The first key in iteration order; false when the dictionary is empty.
  bool firstKey(K& key) const {
    for (const Bucket& bucket : buckets_) {
      if (!bucket.empty()) {
        key = bucket.front().first;
        return true;
      }
    }
    return false;
  }

 private:
  typedef std::pair<K, V> Entry;
  typedef std::vector<Entry> Bucket;
  size_t indexOf(const K& key) const { return static_cast<size_t>(hash_(key)) % buckets_.size(); }
  Bucket& bucketOf(const K& key) { return buckets_[indexOf(key)]; }
  std::vector<Bucket> buckets_;
  Hash hash_;
  size_t count_ = 0;
};

class RWBitVec {
 public:
  RWBitVec() = default;
  explicit RWBitVec(size_t bits, bool value = false) : bits_(bits, value) {}
  size_t length() const { return bits_.size(); }
  void resize(size_t bits) { bits_.resize(bits, false); }
  void setBit(size_t i) {
    check(i);
    bits_[i] = true;
  }
  void clearBit(size_t i) {
    check(i);
    bits_[i] = false;
  }
  bool testBit(size_t i) const {
    check(i);
    return bits_[i];
  }
  bool operator()(size_t i) const { return testBit(i); }
  size_t count() const { return static_cast<size_t>(std::count(bits_.begin(), bits_.end(), true)); }
  friend bool operator==(const RWBitVec& a, const RWBitVec& b) { return a.bits_ == b.bits_; }

 private:
  void check(size_t i) const {
    if (i >= bits_.size()) rwThrowBounds(i, bits_.size());
  }
  std::vector<bool> bits_;
};
