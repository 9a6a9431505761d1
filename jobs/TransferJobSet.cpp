/*
 * Fills the dispatch's job table with the binary, viewer, uuencoded and terminal job bodies,
 * assigning every field in one aggregate.
 */
#include "jobs/TransferJobSet.h"

#include "jobs/BinaryFetch.h"
#include "jobs/ProcessSelection.h"
#include "jobs/TerminalSessions.h"
#include "jobs/UuencodedFetch.h"

void InstallTransferJobs() {
    transferJobs = {
        .fetchBinary = FetchBinaryJob,
        .fetchUuencoded = FetchUuencoded,
        .viewImage = ViewImage,
        .viewVideo = ViewVideo,
        .playSound = PlaySound,
        .startTelnet = StartTelnet,
        .startTn3270 = StartTn3270,
    };
}
