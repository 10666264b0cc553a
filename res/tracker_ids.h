/* Control identifiers of the message tracker's window. */
#ifndef TOLVEN_RES_TRACKER_IDS_H
#define TOLVEN_RES_TRACKER_IDS_H

#define IDC_TRACKER_VISIT 8012
#define IDC_TRACKER_LIST 8013

/* The framework's Help command, which the tracker's Help button sends. */
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

#endif
