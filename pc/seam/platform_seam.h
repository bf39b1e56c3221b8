// The virtual PC defines the seam out of line (pc/seam/platform_seam.cpp),
// where every access goes through the model's ownership and port rules;
// nothing needs to be inline here.
#pragma once
