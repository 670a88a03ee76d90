#include "app/PackedCatalog.h"

#include "awc_build_config.h"
#include "data/TVDataUnit.h"
#include "data/TVTransferUnit.h"

TVArr3Ptr ReadPackedCatalog(TVTransfer& transfer, const std::string& name) {
  std::string text;
  transfer.LoadResource(name, text);
  transfer.Inflate();
  transfer.Descramble(awc::build::kKeyPhrase, text);
  return TVDataMng().ReadText(transfer.Buffer);
}
