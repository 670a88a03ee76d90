[playlist]
numberofentries=3
File3=http://c/
Title1=Only a title
[other]
File2=http://ignored/
[PLAYLIST]
file02=relative.ogg
title2=Café
File1234567890=x
