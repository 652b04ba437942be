#pragma once
// The data folder in the browser's persistent storage: IndexedDB mounted at
// the folder (Emscripten's IDBFS). The app writes its files there as on the
// desktop (a temporary file renamed over the old one); the folder's changes
// are written back to IndexedDB a moment after the app's writes and at once
// when the page is hidden, so a reload or a closed tab keeps them.
namespace vesk {

// Mounts the folder, reads it back from the browser's storage, then calls
// `ready` (from the browser's event loop). A browser without storage (a
// private window that refuses IndexedDB) still calls `ready`, with an empty folder.
void MountStorage(const char* folder, void (*ready)());

// From the frame loop: writes the folder back when a file changed and the
// last write-back is a second old.
void SyncStorageWhenDue(double seconds);
// Writes the folder back now (the page is being hidden).
void SyncStorageNow();

}  // namespace vesk
