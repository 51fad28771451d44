/*
 * Stores what is known about each type in a vector indexed by its identifier. newTypeId adds an
 * empty slot, a registration fills it, and the first request for the reflected type or for a
 * missing name makes the reflector build the type, whose pointer is then cached. idLock covers
 * handing out identifiers and reading the two counts.
 */
#include "toolkits/reflection/typetable.h"

#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/reflectedtype.h"
#include "toolkits/reflection/reflector.h"

namespace Malvor {
namespace Nev {

// The cached reflectedType is not deleted here: it lives inside the reflector and goes with it.
TypeTable::Entry::~Entry() {
  delete reflector;
  delete valueCreator;
}

// A null element takes index 0, so identifiers index the vector directly and 0 can mean no type.
TypeTable::TypeTable() { entries.emplace_back(); }

TypeTable& TypeTable::instance() {
  static TypeTable table;
  return table;
}

uint32 TypeTable::newTypeId() {
  TypeTable& table = instance();
  std::lock_guard<std::mutex> guard(table.idLock);
  // The slot is added before the number is raised, so if the allocation throws, lastTypeId still
  // matches the table. The first call makes the size 2 and answers 1, the index of the new slot.
  table.entries.emplace_back();
  return ++table.lastTypeId;
}

TypeTable::Entry* TypeTable::getEntry(uint32 id) {
  TypeTable& table = instance();
  if (!table.isInTable(id)) return nullptr;
  std::unique_ptr<Entry>& element = table.entries[id];
  // Creating the entry ends the unregistered state, even if nothing is stored in it afterwards.
  // Code that registers only unregistered types must therefore ask isUnregistered before calling
  // this or getTypeName.
  if (!element) element = std::make_unique<Entry>();
  return element.get();
}

bool TypeTable::isUnregistered(uint32 id) {
  TypeTable& table = instance();
  return table.isInTable(id) && !table.entries[id];
}

bool TypeTable::hasReflector(uint32 id) {
  TypeTable& table = instance();
  return table.isInTable(id) && table.entries[id] && table.entries[id]->reflector;
}

IReflectedType* TypeTable::getReflectedType(uint32 id) {
  TypeTable& table = instance();
  if (!table.isInTable(id) || !table.entries[id]) return nullptr;
  Entry& entry = *table.entries[id];
  if (!entry.reflectedType && entry.reflector)
    entry.reflectedType = entry.reflector->getReflectedType();
  return entry.reflectedType;
}

const std::string& TypeTable::getTypeName(uint32 id) {
  Entry* entry = getEntry(id);
  if (!entry) {
    static const std::string none;
    return none;
  }
  if (!entry->name.empty()) return entry->name;
  if (!entry->reflectedType && entry->reflector)
    entry->reflectedType = entry->reflector->getReflectedType();
  // The default name is stored too, so that a later registration which only
  // fills empty names cannot rename the type.
  entry->name = entry->reflectedType ? entry->reflectedType->getName() : makeDefaultTypeName(id);
  return entry->name;
}

std::string TypeTable::makeDefaultTypeName(uint32 id) { return "type_" + std::to_string(id); }

void TypeTable::setTypeName(uint32 id, const std::string& name) {
  if (Entry* entry = getEntry(id)) entry->name = name;
}

void TypeTable::setReflector(uint32 id, IReflector* reflector) {
  if (Entry* entry = getEntry(id)) entry->reflector = reflector;
}

void TypeTable::setTypeSize(uint32 id, uint32 size) {
  if (Entry* entry = getEntry(id)) entry->instanceSize = size;
}

void TypeTable::setValueCreator(uint32 id, IValueCreator* creator) {
  if (Entry* entry = getEntry(id)) entry->valueCreator = creator;
}

uint32 TypeTable::getLastTypeId() {
  TypeTable& table = instance();
  std::lock_guard<std::mutex> guard(table.idLock);
  return table.lastTypeId;
}

size_t TypeTable::getElementCount() {
  TypeTable& table = instance();
  std::lock_guard<std::mutex> guard(table.idLock);
  return table.entries.size();
}

bool registerReflector(uint32 typeId, uint32 instanceSize, ReflectorBase* reflector,
                       IValueCreator* creator) {
  // Also creates the entry, so the setters below cannot be refused.
  if (!TypeTable::getEntry(typeId)) {
    delete reflector;
    delete creator;
    return false;
  }
  // Must happen before the type is first requested, because getReflectedType copies the identifier
  // into the type when it builds it.
  if (reflector) reflector->setTypeId(typeId);
  TypeTable::setReflector(typeId, reflector);
  TypeTable::setTypeSize(typeId, instanceSize);
  TypeTable::setValueCreator(typeId, creator);
  return true;
}

bool registerValueType(uint32 typeId, const std::string& name, uint32 instanceSize,
                       IValueCreator* creator) {
  if (!TypeTable::getEntry(typeId)) {
    delete creator;
    return false;
  }
  TypeTable::setTypeName(typeId, name);
  TypeTable::setTypeSize(typeId, instanceSize);
  TypeTable::setValueCreator(typeId, creator);
  return true;
}

}  // namespace Nev
}  // namespace Malvor
