// A revision-B driver library that lacks most of its functions: the program must not
// use it and must say which functions are missing.
#include "device/driver/ProbeDriverTypes.h"

extern "C" __attribute__((visibility("default"))) ViStatus KVHQXB_init(ViRsrc, ViBoolean, ViBoolean, ViPSession)
{
    return VI_SUCCESS;
}

extern "C" __attribute__((visibility("default"))) ViStatus KVHQXB_close(ViSession)
{
    return VI_SUCCESS;
}
