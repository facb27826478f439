// The creator values of Pellor's creator through the Conduit Manager that the conduit is linked
// with, for the settings of stockdata/CreatorSettings.h.
#pragma once

#include "palm/ConduitManager.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/CreatorValues.h"

namespace dravolt {

inline stockdata::ConduitManagerValues LinkedCreatorValues() {
  return stockdata::ConduitManagerValues({&CmGetCreatorValueString, &CmGetCreatorValueDword,
                                          &CmSetCreatorValueString, &CmSetCreatorValueDword});
}

}  // namespace dravolt
