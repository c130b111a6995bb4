// The class factory: creates collectables by class id or class name.
#pragma once

#include "os/kit/rwdefs.h"

#include <map>
#include <mutex>
#include <string>

class RWCollectable;

typedef RWCollectable* (*RWUserCreator)();

// One factory per module.  It exists while at least one class is registered: the first
// registration creates it and the removal of the last class destroys it.
class RWFactory {
 public:
  // Registers a creator under an id and a name; a second registration of an id replaces it.
  static void addFunction(RWUserCreator creator, RWClassID id, const char* name);
  static void removeFunction(RWClassID id);
  static void removeFunction(const char* name);

  // A new default-constructed object, or null when nothing is registered (or the creator
  // answers null, as the counted pointer's does).
  static RWCollectable* create(RWClassID id);
  static RWCollectable* create(const char* name);
  static bool isRegistered(RWClassID id);
  // The class id of a name, or RW_COLLECTABLE_ID when the name is unknown.
  static RWClassID classID(const char* name);
  // The name of a class id, or the empty string.
  static std::string className(RWClassID id);
  // Number of classes registered; 0 once the factory has removed itself.
  static size_t count();

 private:
  struct Entry {
    RWUserCreator creator;
    std::string name;
  };
  std::map<RWClassID, Entry> byId_;
  std::map<std::string, RWClassID> byName_;

  static std::mutex& lock();
  static RWFactory*& instance();
  static void dropIfEmpty();
};

// Registers a class with the factory for the life of the module: the constructor runs during
// static initialisation, the destructor at unload removes the class by id, then by name.
class RWClassRegistration {
 public:
  RWClassRegistration(RWUserCreator creator, RWClassID id, const char* name);
  ~RWClassRegistration();
  RWClassRegistration(const RWClassRegistration&) = delete;
  RWClassRegistration& operator=(const RWClassRegistration&) = delete;

 private:
  RWClassID id_;
  const char* name_;
};
