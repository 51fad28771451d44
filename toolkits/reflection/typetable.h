// The process-wide table of every type the reflection toolkit knows, indexed
// by type identifier, and the per-type identifiers themselves.
#pragma once

#include "foundation/ftypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Malvor {
namespace Nev {

class IReflector;
class ReflectorBase;
class IValueCreator;
class IReflectedType;

class TypeTable {
 public:
  // What the table keeps for one identifier. Deleting an entry deletes its
  // reflector and value creator.
  struct Entry {
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

    uint32 instanceSize = 0;
    std::string name;
    IReflector* reflector = nullptr;        // owned
    IValueCreator* valueCreator = nullptr;  // owned
    IReflectedType* reflectedType = nullptr;  // cached; lives in the reflector
  };

  static TypeTable& instance();

  // Hands out the next identifier (the first is 1). Safe to call from several
  // threads at once.
  static uint32 newTypeId();

  // The entry of id, created empty when missing. Null for 0 and for any
  // identifier that was never handed out: such an identifier has no place in
  // the table and is refused by every operation below.
  static Entry* getEntry(uint32 id);

  // True while no entry exists for a handed-out id; false for an id outside
  // the table (nothing can be registered there).
  static bool isUnregistered(uint32 id);
  static bool hasReflector(uint32 id);

  // The resolved type of id, declared and resolved by its reflector on the
  // first request and cached; null for plain value types and refused ids.
  static IReflectedType* getReflectedType(uint32 id);

  // The stored name; an unnamed type takes its reflected type's name or
  // "type_<id>", which is stored. An empty string for a refused id.
  static const std::string& getTypeName(uint32 id);
  static std::string makeDefaultTypeName(uint32 id);

  // The setters store into the entry (created when missing) and do nothing
  // for a refused id. The owned pointers are overwritten without deleting a
  // previous value: registrations set each at most once.
  static void setTypeName(uint32 id, const std::string& name);
  static void setReflector(uint32 id, IReflector* reflector);
  static void setTypeSize(uint32 id, uint32 size);
  static void setValueCreator(uint32 id, IValueCreator* creator);

  // The last identifier handed out (0 before the first) and the number of
  // table elements (always last identifier + 1).
  static uint32 getLastTypeId();
  static size_t getElementCount();

 private:
  TypeTable();
  bool isInTable(uint32 id) const { return id != 0 && id <= lastTypeId; }

  std::vector<std::unique_ptr<Entry>> entries;
  uint32 lastTypeId = 0;
  std::mutex idLock;
};

// The identifier of T, handed out on first use. The function-local static
// makes the first use happen exactly once even when threads race for it, so
// every user of T (boxes, fields, serializers, registrations) sees one value.
template <class T>
uint32 typeIdOf() {
  static const uint32 id = TypeTable::newTypeId();
  return id;
}

// Registers a reflected type: writes typeId into the reflector, then stores
// the reflector, the size and the value creator (which may be null). Answers
// false for an id outside the table; the two objects, whose ownership the
// caller handed over, are deleted then.
bool registerReflector(uint32 typeId, uint32 instanceSize, ReflectorBase* reflector,
                       IValueCreator* creator);

// Registers a plain value type. Answers false (and deletes the creator) for
// an id outside the table, true otherwise.
bool registerValueType(uint32 typeId, const std::string& name, uint32 instanceSize,
                       IValueCreator* creator);

// The type identifiers a domain model registered, in registration order. The
// data pointers are never dereferenced or deleted here.
class TypeRepository {
 public:
  struct Record {
    uint32 typeId;
    void* data;
  };

  TypeRepository() = default;
  virtual ~TypeRepository() = default;
  virtual void onChanged() {}

  void add(uint32 typeId, void* data) { records.push_back(Record{typeId, data}); }
  const std::vector<Record>& getRecords() const { return records; }

 private:
  std::vector<Record> records;
};

}  // namespace Nev
}  // namespace Malvor
