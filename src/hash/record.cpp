// The one instance of the tables' record.
#include "hash/record.h"

hash_tables hashing;
