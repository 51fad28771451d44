/*
 * Allocates mutexes without throwing, deletes them through their holder, and reads the calling
 * thread's id from Windows.
 */
#include "foundation/mutex.h"

#include <new>

namespace Malvor {
namespace Threading {

void Mutex::create(std::unique_ptr<IMutex>& holder) { holder.reset(new (std::nothrow) Mutex()); }

void Mutex::destroy(std::unique_ptr<IMutex>& holder) { holder.reset(); }

uint32 currentThreadId() { return uint32(GetCurrentThreadId()); }

}  // namespace Threading
}  // namespace Malvor
