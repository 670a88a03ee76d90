#include "app/PackedCatalog.h"

#include "awc_build_config.h"
#include "data/TVDataUnit.h"
#include "data/TVTransferUnit.h"

// Each step leaves its result in Buffer alone: a second copy of the catalog would be read by no one.
TVArr3Ptr ReadPackedCatalog(TVTransfer& transfer, const std::string& name) {
  transfer.LoadResource(name, transfer.Buffer);
  transfer.Inflate();
  transfer.Descramble(awc::build::kKeyPhrase, transfer.Buffer);
  return TVDataMng().ReadText(transfer.Buffer);
}
