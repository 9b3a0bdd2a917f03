#pragma once
// DOS file services on Linux: paths with either separator, names found
// whatever their case, text and untranslated streams, a rename that never
// replaces, a delete that never removes a directory, read-only files, an
// atomic replace, durability, a directory lock, listings, who else has a
// file open, and fault injection for tests.
// For one thread, as the program has: the index and the injector are shared.

#include "platform/dos/changes.h"
#include "platform/dos/directory.h"
#include "platform/dos/durability.h"
#include "platform/dos/error.h"
#include "platform/dos/faults.h"
#include "platform/dos/file.h"
#include "platform/dos/folder.h"
#include "platform/dos/in_use.h"
#include "platform/dos/lease.h"
#include "platform/dos/listing.h"
#include "platform/dos/naming.h"
#include "platform/dos/ownership.h"
#include "platform/dos/query.h"
#include "platform/dos/replace.h"
#include "platform/dos/result.h"
