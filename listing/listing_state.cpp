/*
 * Defines the one shared listing state; a reset assigns a default-constructed one.
 */
#include "listing/listing_state.h"

ListingState listingState;

void ResetListingState() { listingState = ListingState{}; }
