#include "expr/CompilerServices.h"

namespace tallisk {

namespace {

TCompilerServices g_defaultCompilerServices;
TCompilerServices* g_compilerServices = &g_defaultCompilerServices;

}  // namespace

TCompilerServices& CompilerServices() { return *g_compilerServices; }

void SetCompilerServices(TCompilerServices* services) {
    g_compilerServices = services ? services : &g_defaultCompilerServices;
}

}  // namespace tallisk
