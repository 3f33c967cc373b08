#pragma once

// Keeps the caches that Qt and the OpenGL driver would write under the
// user's home (compiled QML documents, linked shader programs) in memory
// only: the inspection writes no file. Call before the application object
// exists.
void keepCachesOffDisk();
