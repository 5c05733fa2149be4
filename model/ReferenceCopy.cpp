/*
 * Copies the working image and system block whole into the reference. The comparison covers the
 * whole image but only the synced system bytes, so a changed current program or password alone
 * shows no difference.
 */
#include "model/ReferenceCopy.h"

namespace kesmo {

void markReference(ParamStore& store) {
    store.reference.assign(store.working);
    store.referenceSystem.assign(store.workingSystem);
}

bool differsFromReference(const ParamStore& store) {
    return !store.working.sameAs(store.reference) ||
           !store.workingSystem.sameAs(store.referenceSystem, kSyncedSystemFirst,
                                       kSyncedSystemEnd - kSyncedSystemFirst);
}

} // namespace kesmo
