// What the recorder's declaration functions share: a builder that declares
// fields and aggregates of class C at their members' places, and the macro
// that defines a class's reflector and registration around its declaration.
#pragma once

#include "graphics/recorder/domain.h"
#include "toolkits/reflection/listaggregate.h"
#include "toolkits/reflection/reflector.h"
#include "toolkits/reflection/structfield.h"
#include "toolkits/reflection/typetable.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

template <class C>
class Declaration {
 public:
  Declaration(Nev::ReflectedType& type, const char* name) : builder(type) { builder.setName(name); }

  // The base part B of C, whose reflected type is given.
  template <class B>
  Declaration& base(Nev::IReflectedType* type) {
    builder.addBase(type, Nev::baseOffsetOf<C, B>());
    return *this;
  }
  // A recorder base class, its reflector registered first when missing.
  template <class B>
  Declaration& recorderBase() {
    B::registerReflector();
    return base<B>(Nev::TypeTable::getReflectedType(Nev::typeIdOf<B>()));
  }
  template <class T>
  Declaration& field(const char* name, T C::*member) {
    Nev::addStructField<C, T>(builder, name, Nev::memberOffset(member), Nev::kEmbedUnderOwnNames, false);
    return *this;
  }
  template <class Child>
  Declaration& list(const char* name, Structures::ArrayList<IPtr<Child>> C::*member) {
    builder.addAggregate(new Nev::Aggregates::ListAggregate<C, Structures::ArrayList<IPtr<Child>>>(
        name, Nev::memberOffset(member)));
    return *this;
  }
  template <class Child>
  Declaration& single(const char* name, IPtr<Child> C::*member) {
    builder.addAggregate(new Nev::Aggregates::SingleAggregate<C, IPtr<Child>>(name, Nev::memberOffset(member)));
    return *this;
  }

 private:
  Nev::TypeBuilder builder;
};

// Defines Class's reflector, whose declaration function is the block that
// follows the macro, and Class's registration with the domain.
#define MALVOR_RECORDER_DECLARE(Class)                                   \
  class Class::Reflector::RImpl : public Nev::ReflectorFactory<Class> { \
   public:                                                              \
    void reflect() override;                                            \
  };                                                                    \
  bool Class::registerType(Domain& domain) { return domain.registerClass<Class>(&Class::create); } \
  void Class::Reflector::RImpl::reflect()

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
