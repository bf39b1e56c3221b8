// The virtual PC defines the seam out of line (pc/virtual_pc.cpp), where
// every access goes through the model's ownership and port rules; nothing
// needs to be inline here.
#pragma once
