# Texts that name the maker of a profile are neutral here and set in this one place.
set(TONALYST_VENDOR "Velm" CACHE STRING "Vendor folder name used by settings and the registry stand-in")
set(TONALYST_CREATOR_DEFAULT "Tonalyst" CACHE STRING "Default creator text of measurement files")
set(TONALYST_COPYRIGHT_DEFAULT "No copyright, use freely" CACHE STRING "Default profile copyright text")
