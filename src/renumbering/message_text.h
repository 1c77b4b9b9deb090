#pragma once

#include "texts/operator_texts.h"

namespace renumbering {

// Pieces of the operator's messages, under the names the run uses.
using texts::joined;
using texts::quoted;

}  // namespace renumbering
