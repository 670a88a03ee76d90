[playlist]
NumberOfEntries=4
File2=http://jazz.example.org:8000/jazz.mp3
Title2=Jazz Radio
Length2=-1
File1=http://news.example.org/news
Title1=News Talk
Length1=-1
Title3=Title without a file
file4=local/relay.ogg
Version=2
