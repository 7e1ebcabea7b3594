# cmake -DOUT=<folder> -DNAME=<archive name> -DFILES=<files> -DREADME=<file>
#       -P make_release.cmake
# Lays out OUT/NAME with the files and README.md, and packs it into
# OUT/NAME.zip when NAME ends in "-windows", else OUT/NAME.tar.gz. Fixed
# time stamps, so that equal inputs give equal archives.
set(folder ${OUT}/${NAME})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(COPY ${FILES} DESTINATION ${folder} USE_SOURCE_PERMISSIONS)
file(COPY_FILE ${README} ${folder}/README.md)
if(NAME MATCHES "-windows$")
  set(archive ${OUT}/${NAME}.zip)
  set(format FORMAT zip)
else()
  set(archive ${OUT}/${NAME}.tar.gz)
  set(format FORMAT gnutar COMPRESSION GZip)
endif()
file(REMOVE ${archive})
# Run in OUT: the archive's paths begin with NAME.
file(ARCHIVE_CREATE OUTPUT ${archive} PATHS ${NAME} ${format} MTIME "2000-01-01 00:00:00 UTC")
