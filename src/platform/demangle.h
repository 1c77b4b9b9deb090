#pragma once

#include <string>
#include <typeinfo>

namespace platform {

// A type's name as its source spells it, with its namespaces ("db::DatabaseError");
// the compiler's own name when it cannot be demangled.
std::string typeName(const std::type_info& type);

}  // namespace platform
