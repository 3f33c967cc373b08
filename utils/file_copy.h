#pragma once

// Copies the regular file open for reading at `in` into the empty file open
// for writing at `out`, both from their start, byte for byte. The holes of a
// sparse file stay holes: only its data is copied, by the kernel where it
// takes the two files (and by reading and writing where it refuses them).
// Whether the whole file was copied.
bool copyFileContents(int in, int out);
