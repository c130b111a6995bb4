// The dynamic type of an object reached through a call (`*list[i]`, `*p->Get()`).  typeid of such
// an expression evaluates the call, which clang rightly warns about; passed by reference first, the
// operand of typeid is a plain name.
#pragma once

#include <typeinfo>

template <class T>
const std::type_info& DynamicType(const T& object) {
  return typeid(object);
}
