#include "jobs/TransferJobSet.h"

#include "gopher/ProcessSelection.h"
#include "jobs/BinaryFetch.h"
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
