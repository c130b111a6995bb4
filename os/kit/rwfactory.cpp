// The class factory of the collection kit layer.
#include "os/kit/rwfactory.h"

#include <atomic>

namespace {

// The creators of the low class ids, read without the lock: a restore creates every object it
// reads through the factory, a dozen for each held text line, and the lock and the map's search
// cost more than making the object.  Written under the lock with the map, whose entries they
// mirror (null for an id without a creator); ids from here up are found in the map alone.
constexpr RWClassID kDirectIds = 4096;
std::atomic<RWUserCreator> directCreators[kDirectIds];

void setDirect(RWClassID id, RWUserCreator creator) {
  if (id < kDirectIds) directCreators[id].store(creator, std::memory_order_release);
}

}  // namespace

std::mutex& RWFactory::lock() {
  static std::mutex m;
  return m;
}

RWFactory*& RWFactory::instance() {
  static RWFactory* factory = nullptr;
  return factory;
}

void RWFactory::dropIfEmpty() {
  RWFactory*& f = instance();
  if (f && f->byId_.empty() && f->byName_.empty()) {
    delete f;
    f = nullptr;
  }
}

void RWFactory::addFunction(RWUserCreator creator, RWClassID id, const char* name) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory*& f = instance();
  if (!f) f = new RWFactory;
  auto old = f->byId_.find(id);
  if (old != f->byId_.end()) f->byName_.erase(old->second.name);
  f->byId_[id] = Entry{creator, name ? name : ""};
  setDirect(id, creator);
  if (name && *name) f->byName_[name] = id;
}

void RWFactory::removeFunction(RWClassID id) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  if (!f) return;
  f->byId_.erase(id);
  setDirect(id, nullptr);
  dropIfEmpty();
}

void RWFactory::removeFunction(const char* name) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  if (!f || !name) return;
  auto it = f->byName_.find(name);
  if (it != f->byName_.end()) {
    f->byId_.erase(it->second);
    setDirect(it->second, nullptr);
    f->byName_.erase(it);
  }
  dropIfEmpty();
}

RWCollectable* RWFactory::create(RWClassID id) {
  if (id < kDirectIds) {
    RWUserCreator creator = directCreators[id].load(std::memory_order_acquire);
    return creator ? creator() : nullptr;
  }
  RWUserCreator creator = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock());
    RWFactory* f = instance();
    if (!f) return nullptr;
    auto it = f->byId_.find(id);
    if (it == f->byId_.end()) return nullptr;
    creator = it->second.creator;
  }
  return creator ? creator() : nullptr;
}

RWCollectable* RWFactory::create(const char* name) {
  RWClassID id = classID(name);
  if (id == RW_COLLECTABLE_ID) return nullptr;
  return create(id);
}

bool RWFactory::isRegistered(RWClassID id) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  return f && f->byId_.count(id) != 0;
}

RWClassID RWFactory::classID(const char* name) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  if (!f || !name) return RW_COLLECTABLE_ID;
  auto it = f->byName_.find(name);
  return it == f->byName_.end() ? RW_COLLECTABLE_ID : it->second;
}

std::string RWFactory::className(RWClassID id) {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  if (!f) return std::string();
  auto it = f->byId_.find(id);
  return it == f->byId_.end() ? std::string() : it->second.name;
}

size_t RWFactory::count() {
  std::lock_guard<std::mutex> guard(lock());
  RWFactory* f = instance();
  return f ? f->byId_.size() : 0;
}

RWClassRegistration::RWClassRegistration(RWUserCreator creator, RWClassID id, const char* name) : id_(id), name_(name) {
  RWFactory::addFunction(creator, id, name);
}

RWClassRegistration::~RWClassRegistration() {
  RWFactory::removeFunction(id_);
  RWFactory::removeFunction(name_);
}
