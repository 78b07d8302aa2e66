/* The public header is plain C: this file is compiled as C99 with the tests. */
#include "Strandmere/HLStrandmere.h"

static int32_t HLStrandmereHeaderSample(int32_t index, double* values, void* user)
{
    (void)user;
    values[0] = (double)index;
    return 0;
}

HLVectorDataSet HLStrandmereHeaderDataSet(void)
{
    HLVectorDataSet dataSet = {0, HLStrandmereHeaderSample, 0};
    return dataSet;
}
