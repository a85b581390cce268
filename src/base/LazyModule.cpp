#include "base/LazyModule.h"

#include <dlfcn.h>

namespace umbravue::base {

namespace {

std::string lastLoaderError()
{
    const char* text = dlerror();
    return text ? text : "unknown error";
}

}  // namespace

ModuleLoad loadModule(const char* fileName, const char* entryName)
{
    // Bound at once, so a module missing a symbol fails here, not in the middle of a photo.
    // A bare file name: the loader searches the program's RUNPATH for it.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, lastLoaderError()};
    using Entry = const void* (*)();
    auto* entry = reinterpret_cast<Entry>(dlsym(handle, entryName));
    if (!entry) return {nullptr, lastLoaderError()};
    const void* table = entry();
    if (!table) return {nullptr, std::string(fileName) + ": " + entryName + " gave no table"};
    return {table, {}};
}

}  // namespace umbravue::base
