#include "expr/CompilerServices.h"

#include "parts/Valdata.h"

namespace tallisk {

namespace {

TCompilerServices g_defaultCompilerServices;
TCompilerServices* g_compilerServices = &g_defaultCompilerServices;

}  // namespace

void TCompilerServices::AssignFrom(TValData& destination, TValData& source, std::int32_t cause,
                                   TObj* /*part*/) {
    destination.AssignFrom(source, cause);
}

TCompilerServices& CompilerServices() { return *g_compilerServices; }

void SetCompilerServices(TCompilerServices* services) {
    g_compilerServices = services ? services : &g_defaultCompilerServices;
}

}  // namespace tallisk
