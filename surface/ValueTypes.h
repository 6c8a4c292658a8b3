#pragma once
// Value types the surface declares beyond the binding library's own (script/bind/Runtime.h). A
// file that passes one must see its declaration before its bindings, or the type would cross
// there as a handle instead of a copy.
#include "platform/core/Hash128.h"
#include "script/bind/Runtime.h"

TAVIMOOR_BIND_VALUE_TYPE(platform::Hash128);
