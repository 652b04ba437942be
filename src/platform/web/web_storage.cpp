/*
 * Keeps a folder of the module's file system in the browser's IndexedDB. Mounting wraps the file
 * system's write, rename, removal and mkdir calls so that a change under the folder sets a dirty
 * flag in Module.veskStorage. The frame loop polls that flag and starts an asynchronous
 * write-back; a request made while one runs is remembered and started when it ends. MountStorage
 * has to come first, since without Module.veskStorage the sync calls do nothing.
 */
#include "platform/web/web_storage.h"

#include <emscripten.h>

namespace vesk {
namespace {

void (*g_ready)() = nullptr;

// clang-format off
EM_JS(void, vesk_storage_mount, (const char* folder), {
    const path = UTF8ToString(folder);
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    Module.veskStorage = {path, syncing: false, again: false, dirty: false};
    // Any write, rename or removal under the folder marks it for the next write-back.
    const mark = (p) => { if (p && String(p).startsWith(path)) Module.veskStorage.dirty = true; };
    const wrap = (name, pathsOf) => {
        const original = FS[name];
        FS[name] = function() { pathsOf.apply(null, arguments).forEach(mark); return original.apply(FS, arguments); };
    };
    wrap("write", (stream) => [stream && stream.path]);
    wrap("rename", (a, b) => [a, b]);
    wrap("unlink", (a) => [a]);
    wrap("rmdir", (a) => [a]);
    wrap("mkdir", (a) => [a]);
    FS.syncfs(true, (err) => {
        if (err) console.warn("vesk: the browser's storage could not be read: " + err);
        Module._vesk_storage_ready();
    });
});
// clang-format on

// clang-format off
EM_JS(int, vesk_storage_dirty, (void), { return Module.veskStorage && Module.veskStorage.dirty ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(void, vesk_storage_sync, (void), {
    const s = Module.veskStorage;
    if (!s) return;
    if (s.syncing) { s.again = true; return; }
    s.syncing = true;
    s.dirty = false;
    FS.syncfs(false, (err) => {
        s.syncing = false;
        if (err) { console.warn("vesk: the browser's storage could not be written: " + err); s.dirty = true; }
        if (s.again) { s.again = false; Module._vesk_storage_sync_now(); }
    });
});
// clang-format on

double g_lastSync = -1e9;

}  // namespace

void MountStorage(const char* folder, void (*ready)()) {
    g_ready = ready;
    vesk_storage_mount(folder);
}

void SyncStorageWhenDue(double seconds) {
    // The starting value of -1e9 lets the first change through at once. After a write-back started
    // at 10.0 s, calls before 11.0 s return without asking the page.
    if (seconds - g_lastSync < 1.0 || !vesk_storage_dirty()) return;
    g_lastSync = seconds;
    vesk_storage_sync();
}

// Ignores both the dirty flag and the one-second wait.
void SyncStorageNow() {
    vesk_storage_sync();
}

}  // namespace vesk

extern "C" {
// The page's script calls this by its exported name, so it must survive linking without a C++
// caller.
EMSCRIPTEN_KEEPALIVE void vesk_storage_ready() {
    if (vesk::g_ready) vesk::g_ready();
}
EMSCRIPTEN_KEEPALIVE void vesk_storage_sync_now() {
    vesk::SyncStorageNow();
}
}
