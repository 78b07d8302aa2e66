#include "HLColor/Separation/HLCIESeparation.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

TEST(HLCIESeparation, KeepsItsPrinterModelAndRefusesToConvert)
{
    HLObjectPtr<HLTestTypedTrafo> printer(new HLTestTypedTrafo(HLColorTypeForInks(6), HLColorTypes::kLab), true);
    HLCIESeparation separation(0);
    EXPECT_EQ(separation.GetType(), 2);
    EXPECT_EQ(separation.GetDstType(0), 0u);
    separation.SetTrafo(printer.GetPtr());
    EXPECT_EQ(separation.GetTrafo(), printer.GetPtr());
    EXPECT_EQ(separation.GetDstType(0), HLColorTypeForInks(6));
    EXPECT_EQ(separation.GetDstDim(3), 6);
    const HLError e = Raised([&] { separation.DoTrafo(HLVector(3, HLColorTypes::kLab, 50.0, 0.0, 0.0)); });
    EXPECT_EQ(e.GetCode(), UndefProc);
    separation.SetTrafo(nullptr);
    EXPECT_EQ(separation.GetTrafo(), nullptr);
}
