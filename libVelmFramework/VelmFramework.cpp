#include "VelmFramework.h"

QString VFGetFrameworkVersion()
{
    return QStringLiteral("1.0.0");
}
